#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The main screen frame: the header with the settings button above the home screen.
// Its one piece of state is whether the settings screen is pushed.
class ContentView : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ContentViewState)
    Q_PROPERTY(bool isSettingsViewActive READ isSettingsViewActive NOTIFY isSettingsViewActiveChanged)

public:
    explicit ContentView(QObject* parent = nullptr)
        : QObject(parent)
    {}

    [[nodiscard]] bool isSettingsViewActive() const { return m_isSettingsViewActive; }
    // The navigation's back action clears it.
    void setIsSettingsViewActive(bool value)
    {
        if (m_isSettingsViewActive == value)
            return;
        m_isSettingsViewActive = value;
        emit isSettingsViewActiveChanged();
    }

    // The gear button.
    Q_INVOKABLE void openSettings() { setIsSettingsViewActive(true); }
    // The settings screen's back control.
    Q_INVOKABLE void closeSettings() { setIsSettingsViewActive(false); }

signals:
    void isSettingsViewActiveChanged();

private:
    bool m_isSettingsViewActive = false;
};
