/*
 * Builds the fixed-size About dialog: a header row with the program icon and a bold title, a line
 * of text, two clickable link labels, a sunken separator and a right-aligned OK button. The dialog
 * opens nothing itself; each link's clicked signal calls the matching member of the LinkCommands
 * copy it holds, and OK accepts the dialog. Each time it is shown, it moves itself to the centre
 * of its screen's available area.
 */
#include "app/about/aboutform.h"

#include "app/about/linklabel.h"
#include "core/appinfo.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

TAboutForm::TAboutForm(LinkCommands links, QWidget *parent)
    : QDialog(parent)
    , m_links(std::move(links))
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
    setFixedSize(ClientWidth, ClientHeight);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("imgIcon"));
    // With no application window icon set, the style's computer icon is used instead, so the label
    // never shows an empty image.
    QIcon programIcon = QApplication::windowIcon();
    if (programIcon.isNull())
        programIcon = style()->standardIcon(QStyle::SP_ComputerIcon);
    // Some themes have no 32-pixel image: scale what there is.
    QPixmap iconImage = programIcon.pixmap(32, 32);
    // The logical size is compared, so a high-DPI pixmap that is 32x32 in logical pixels is kept
    // as it is.
    if (iconImage.deviceIndependentSize().toSize() != QSize(32, 32))
        iconImage = iconImage.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    icon->setPixmap(iconImage);
    icon->setFixedSize(32, 32);

    m_title = new QLabel(appinfo::ProductTitle, this);
    m_title->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(16);
    m_title->setFont(titleFont);

    auto *visit = new QLabel(QStringLiteral("For more information, please visit our web site:"), this);
    visit->setObjectName(QStringLiteral("lblVisit"));

    m_webSite = new LinkLabel(appinfo::MakerWebSite, this);
    m_webSite->setObjectName(QStringLiteral("lblWebSite"));
    m_email = new LinkLabel(appinfo::ContactEmail, this);
    m_email->setObjectName(QStringLiteral("lblEmail"));

    auto *separator = new QFrame(this);
    separator->setObjectName(QStringLiteral("bvlSeparator"));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    // Enter presses OK unless a link label has focus, because LinkLabel takes Return and Enter
    // itself.
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);

    auto *header = new QHBoxLayout;
    header->addWidget(icon);
    header->addSpacing(8);
    header->addWidget(m_title, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addSpacing(6);
    layout->addWidget(visit);
    layout->addWidget(m_webSite);
    layout->addWidget(m_email);
    layout->addStretch(1);
    layout->addWidget(separator);
    layout->addLayout(buttons);

    // Because this is the context object, the lambdas are disconnected when the dialog is
    // destroyed, so m_links is never used after that.
    connect(m_webSite, &LinkLabel::clicked, this, [this] { m_links.openMakerWebSite(); });
    connect(m_email, &LinkLabel::clicked, this, [this] { m_links.openContactMail(); });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred on the screen rather than over the main window.
    if (QScreen *s = screen()) {
        // The frame geometry includes the window frame, so the whole window is centred, not just
        // its client area.
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}
