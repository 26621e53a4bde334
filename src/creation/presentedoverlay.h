#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

// An overlay whose visibility is a Boolean property of its presenter: the overlay only
// ever writes false into it to close itself. Set from QML as
// `presenter: root.view; flagName: "showingRatingView"`.
class PresentedOverlay : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QObject* presenter READ presenter WRITE setPresenter NOTIFY presenterChanged)
    Q_PROPERTY(QString flagName READ flagName WRITE setFlagName NOTIFY flagNameChanged)
public:
    using QObject::QObject;

    [[nodiscard]] QObject* presenter() const { return m_presenter; }
    void setPresenter(QObject* presenter);
    [[nodiscard]] QString flagName() const { return m_flagName; }
    void setFlagName(const QString& name);

signals:
    void presenterChanged();
    void flagNameChanged();

protected:
    // Writes false into the presenter's flag, which removes the overlay.
    void close();

private:
    QPointer<QObject> m_presenter;
    QString m_flagName;
};
