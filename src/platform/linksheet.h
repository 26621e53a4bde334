#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

// What a desktop shows when no program can open a link (no browser, no mail program, no
// handler for a store link): the address, to copy and open elsewhere. A mail link is shown
// as a person reads it: its recipients, subject and text, decoded, each to copy on its own.
// The window draws it (LinkSheetView.qml) while it is presented; QML reads it as the
// singleton `LinkSheet`.
class LinkSheet : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPresented READ isPresented NOTIFY presentationChanged)
    Q_PROPERTY(QString address READ address NOTIFY presentationChanged)
    // A mail link's parts; all empty for any other link.
    Q_PROPERTY(bool isMail READ isMail NOTIFY presentationChanged)
    Q_PROPERTY(QString mailTo READ mailTo NOTIFY presentationChanged)
    Q_PROPERTY(QString mailCc READ mailCc NOTIFY presentationChanged)
    Q_PROPERTY(QString mailBcc READ mailBcc NOTIFY presentationChanged)
    Q_PROPERTY(QString mailSubject READ mailSubject NOTIFY presentationChanged)
    Q_PROPERTY(QString mailBody READ mailBody NOTIFY presentationChanged)

public:
    // A "mailto:" link read as RFC 6068 writes it: recipients before the "?", then header
    // fields; every part percent-decoded as UTF-8 ("+" stays a plus). Several recipients
    // are joined with ", "; line breaks of the text are plain "\n".
    struct Mail {
        QString to;
        QString cc;
        QString bcc;
        QString subject;
        QString body;
        bool operator==(const Mail&) const = default;
    };
    // The parts of a mail link; nothing for any other link.
    static std::optional<Mail> readMail(const QUrl& url);

    using QObject::QObject;

    static LinkSheet& shared();

    // Shows `url`'s address, in place of one shown before.
    void present(const QUrl& url);
    Q_INVOKABLE void dismiss();
    // Puts the address on the clipboard.
    Q_INVOKABLE void copyAddress() const;
    // Puts one part of a mail link (or any text shown) on the clipboard.
    Q_INVOKABLE void copyText(const QString& text) const;

    [[nodiscard]] bool isPresented() const { return m_isPresented; }
    [[nodiscard]] QString address() const { return m_address; }
    [[nodiscard]] bool isMail() const { return m_mail.has_value(); }
    [[nodiscard]] QString mailTo() const { return m_mail ? m_mail->to : QString(); }
    [[nodiscard]] QString mailCc() const { return m_mail ? m_mail->cc : QString(); }
    [[nodiscard]] QString mailBcc() const { return m_mail ? m_mail->bcc : QString(); }
    [[nodiscard]] QString mailSubject() const { return m_mail ? m_mail->subject : QString(); }
    [[nodiscard]] QString mailBody() const { return m_mail ? m_mail->body : QString(); }

signals:
    void presentationChanged();

private:
    bool m_isPresented = false;
    QString m_address;
    std::optional<Mail> m_mail;
};
