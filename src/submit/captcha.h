// Which page elements are a captcha. One rule for the fill (the captcha
// hand-off) and for the site check, applied to facts the page snapshot reads.
#pragma once

#include <QString>

struct CaptchaFacts
{
    QString tag;       // lower case: "input", "img", "iframe", "script", "div"...
    QString name;
    QString id;
    QString className;
    QString src;
    QString alt;
};

// True when an attribute says "captcha" (any case), or the element is the
// frame or script of a known captcha service (reCAPTCHA, hCaptcha,
// Turnstile) or the box such a service draws into.
bool isCaptchaElement(const CaptchaFacts &facts);
