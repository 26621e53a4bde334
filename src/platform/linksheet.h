#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

// What a desktop shows when no program can open a link (no browser, no mail program, no
// handler for a store link): the address, to copy and open elsewhere. The window draws it
// (LinkSheetView.qml) while it is presented; QML reads it as the singleton `LinkSheet`.
class LinkSheet : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPresented READ isPresented NOTIFY presentationChanged)
    Q_PROPERTY(QString address READ address NOTIFY presentationChanged)

public:
    using QObject::QObject;

    static LinkSheet& shared();

    // Shows `url`'s address, in place of one shown before.
    void present(const QUrl& url);
    Q_INVOKABLE void dismiss();
    // Puts the address on the clipboard.
    Q_INVOKABLE void copyAddress() const;

    [[nodiscard]] bool isPresented() const { return m_isPresented; }
    [[nodiscard]] QString address() const { return m_address; }

signals:
    void presentationChanged();

private:
    bool m_isPresented = false;
    QString m_address;
};
