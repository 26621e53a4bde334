#pragma once

#include <QObject>
#include <QPointF>
#include <QString>

// The system's share sheet. On a desktop it is a dialog of ours (drawn in QML) with the
// text and a copy button; on a tablet it is shown as a popover at the given anchor.
class ShareSheet : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPresented READ isPresented NOTIFY presentationChanged)
    Q_PROPERTY(QString text READ text NOTIFY presentationChanged)
    Q_PROPERTY(bool asPopover READ asPopover NOTIFY presentationChanged)
    Q_PROPERTY(QPointF anchor READ anchor NOTIFY presentationChanged)
    Q_PROPERTY(bool hasWindow READ hasWindow WRITE setHasWindow NOTIFY hasWindowChanged)

public:
    static ShareSheet& shared();

    // Shows `text`; returns false (and shows nothing) when there is no window to show it in.
    bool present(const QString& text, bool asPopover, QPointF anchor);
    Q_INVOKABLE void dismiss();
    // Puts the shared text on the clipboard.
    Q_INVOKABLE void copyText() const;

    [[nodiscard]] bool isPresented() const { return m_isPresented; }
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] bool asPopover() const { return m_asPopover; }
    [[nodiscard]] QPointF anchor() const { return m_anchor; }
    // Set by the window that draws the sheet while it exists.
    [[nodiscard]] bool hasWindow() const { return m_hasWindow; }
    void setHasWindow(bool value);

signals:
    void presentationChanged();
    void hasWindowChanged();

private:
    bool m_isPresented = false;
    QString m_text;
    bool m_asPopover = false;
    QPointF m_anchor;
    bool m_hasWindow = false;
};
