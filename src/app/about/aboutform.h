// The About dialog: product title, the maker's web site and contact address
// as links, and OK. Created once at start-up and shown modally from Help.
#pragma once

#include "app/about/linkcommands.h"

#include <QDialog>

class LinkLabel;
class QLabel;
class QPushButton;

class TAboutForm : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ClientWidth = 382;
    static constexpr int ClientHeight = 182;

    TAboutForm(LinkCommands links, QWidget *parent);

    QLabel *titleLabel() const { return m_title; }
    LinkLabel *webSiteLink() const { return m_webSite; }
    LinkLabel *emailLink() const { return m_email; }
    QPushButton *okButton() const { return m_ok; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    LinkCommands m_links;
    QLabel *m_title = nullptr;
    LinkLabel *m_webSite = nullptr;
    LinkLabel *m_email = nullptr;
    QPushButton *m_ok = nullptr;
};
