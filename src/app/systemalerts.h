#pragma once

#include "platform/updateprompt.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

class DesktopLaunchServices;
class DesktopStoreReview;

// The questions the platform layer asks the user on a desktop, where the system has no
// dialogs of its own: a permission (tracking, notifications), the update alert and the
// store-review request. They queue up and SystemAlertView.qml draws the first one; the
// answer comes back through choose(). Lives on the main thread; QML reaches it as the
// singleton `SystemAlerts`.
class SystemAlerts : public QObject, public UpdateAlertPresenter {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app makes the one asker of the run.")
    Q_PROPERTY(bool isPresented READ isPresented NOTIFY currentChanged)
    Q_PROPERTY(QString title READ title NOTIFY currentChanged)
    Q_PROPERTY(QString message READ message NOTIFY currentChanged)
    Q_PROPERTY(QStringList buttons READ buttons NOTIFY currentChanged)
    // The store-review request: five stars above the buttons.
    Q_PROPERTY(bool asksForRating READ asksForRating NOTIFY currentChanged)

public:
    struct Alert {
        QString title;
        QString message;
        QStringList buttons;
        bool asksForRating = false;
        // The chosen button's index and the stars given (0 when not asked).
        std::function<void(int button, int rating)> done;
        // Alerts with the same non-empty key are one question: one asked while another is
        // waiting joins it and gets its answer, so the user is never asked twice.
        QString key = {};
    };

    explicit SystemAlerts(QObject* parent = nullptr);
    ~SystemAlerts() override;

    // Becomes the asker of the permissions and the notification centre, the update
    // prompt's presenter and the listener of the review request. Undone on destruction.
    void install(DesktopLaunchServices& platform, DesktopStoreReview* storeReview);

    void present(Alert alert);
    void present(const UpdateAlert& alert, std::function<void(UpdateAlertChoice)> choose) override;

    [[nodiscard]] bool isPresented() const { return !m_queue.isEmpty(); }
    [[nodiscard]] QString title() const { return current().title; }
    [[nodiscard]] QString message() const { return current().message; }
    [[nodiscard]] QStringList buttons() const { return current().buttons; }
    [[nodiscard]] bool asksForRating() const { return current().asksForRating; }
    [[nodiscard]] int pendingCount() const { return static_cast<int>(m_queue.size()); }

    // The user's answer to the alert shown; the next one in the queue follows.
    Q_INVOKABLE void choose(int button, int rating = 0);

    // Texts of the desktop's own dialogs.
    static Alert permissionAlert(const QString& question, std::function<void(bool)> answer);
    static Alert notificationAlert(std::function<void(bool)> answer);
    static Alert reviewAlert(std::function<void(int rating)> submit);
    // Where the desktop's settings page for the app is, told with every permission question.
    static QString settingsHint();
    // Where the review request sends a rating: the app's store page.
    static QString reviewLink();

signals:
    void currentChanged();

private:
    [[nodiscard]] const Alert& current() const;

    QList<Alert> m_queue;
    DesktopLaunchServices* m_platform = nullptr;
};
