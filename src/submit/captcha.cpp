/*
 * Decides from an element's attributes whether it is a captcha: any of five attributes containing
 * the word, a frame or script loaded from a listed captcha service host, or a class naming a
 * service's drawing box.
 */
#include "submit/captcha.h"

#include <QUrl>

#include <array>

namespace {

bool mentionsCaptcha(const QString &text)
{
    return text.contains(QLatin1String("captcha"), Qt::CaseInsensitive);
}

// The address of a known captcha service's frame or script.
bool isCaptchaServiceAddress(const QString &src)
{
    const QUrl url(src.trimmed());
    const QString host = url.host().toLower();
    const QString path = url.path().toLower();
    auto hostIs = [&host](QLatin1String domain) {
        return host == domain || host.endsWith(QLatin1Char('.') + domain);
    };
    if (hostIs(QLatin1String("recaptcha.net")) || hostIs(QLatin1String("hcaptcha.com")))
        return true;
    // google.com and gstatic.com serve much besides captchas, so they count only with /recaptcha/
    // in the path.
    if ((hostIs(QLatin1String("google.com")) || hostIs(QLatin1String("gstatic.com")))
        && path.contains(QLatin1String("/recaptcha/")))
        return true;
    return hostIs(QLatin1String("challenges.cloudflare.com"));
}

} // namespace

bool isCaptchaElement(const CaptchaFacts &facts)
{
    for (const QString *text : {&facts.name, &facts.id, &facts.className, &facts.src, &facts.alt}) {
        if (mentionsCaptcha(*text))
            return true;
    }
    if ((facts.tag == QLatin1String("iframe") || facts.tag == QLatin1String("script"))
        && isCaptchaServiceAddress(facts.src))
        return true;
    // Turnstile draws into <div class="cf-turnstile">.
    static const std::array<QLatin1String, 1> serviceBoxes{QLatin1String("cf-turnstile")};
    // Classes are split on plain spaces only.
    const QStringList classes = facts.className.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &cls : classes) {
        for (QLatin1String box : serviceBoxes) {
            if (cls.compare(box, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}
