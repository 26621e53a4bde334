#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

// The identity values of the generation requests and the support mail, the device
// identifier and the push registration token, taken from the keychain without the main
// thread ever waiting for it: the keychain is asked on its own worker and the answer
// comes back on the main thread.
//
// The device identifier does not change while the app runs: once the keychain has given
// it (or a new one has been stored) it is kept in memory. The push token is kept as last
// read or stored; a token still being stored is waited for, so that a request carries what
// the keychain holds after it. A value the keychain has given no answer about in time is
// the empty text for that request, and the next request asks for it again. While a
// question has gone unanswered past the wait, later requests do not wait for it again:
// they go at once with what is known, until the keychain answers.
//
// Main thread only.
class DeviceIdentity {
public:
    struct Values {
        QString deviceId;
        QString pushToken; // empty when not asked for
    };
    using Ready = std::function<void(const Values&)>;

    static DeviceIdentity& shared();

    // Calls `ready` with the values: at once when they are known, else on a later turn of
    // the main loop, once the keychain has answered or answerWait() has passed.
    void values(bool withPushToken, Ready ready);
    // Stores a new push token in the keychain; a failed store is ignored (the keychain
    // keeps the token it had).
    void storePushToken(const QString& token);

    // How long a request waits for the keychain's answer.
    static std::chrono::milliseconds answerWait();
    static void setAnswerWaitForTesting(std::chrono::milliseconds wait);

    ~DeviceIdentity();
    DeviceIdentity(const DeviceIdentity&) = delete;
    DeviceIdentity& operator=(const DeviceIdentity&) = delete;

private:
    DeviceIdentity();

    struct Pending {
        quint64 number = 0;
        bool withPushToken = false;
        quint64 idTicket = 0;    // answered once m_idAnswered reaches it
        quint64 tokenTicket = 0; // answered once m_tokenDone reaches it
        Ready ready;
    };

    void forgetIfKeychainChanged();
    // Runs `work` on the keychain's worker, then `answer` with its result on the main
    // thread, unless another keychain has been installed meanwhile.
    template <typename Result>
    void askKeychain(std::function<Result()> work, std::function<void(const Result&)> answer);
    void askForDeviceId();
    quint64 askForPushToken();
    void answered(); // hands over every request whose values are now known
    void finish(quint64 number);
    [[nodiscard]] bool isSettled(const Pending& pending) const;
    [[nodiscard]] Values valuesFor(const Pending& pending) const;

    QObject m_context; // lives on the main thread: answers and time-outs arrive through it
    quint64 m_keychainGeneration = 0;
    bool m_keychainSilent = false; // a question went unanswered past the wait, and still is

    std::optional<QString> m_deviceId;
    quint64 m_idAsked = 0;
    quint64 m_idAnswered = 0;

    std::optional<QString> m_pushToken;
    quint64 m_tokenQueued = 0; // reads and writes of the token go to the worker in order
    quint64 m_tokenDone = 0;
    quint64 m_lastTokenRead = 0;

    quint64 m_nextNumber = 0;
    std::vector<Pending> m_pending;
};
