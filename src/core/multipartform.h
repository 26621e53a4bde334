#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class QIODevice;
class QTemporaryFile;

// A multipart/form-data body (RFC 7578). Parts keep their content shared, not copied;
// the encoded body is produced in one pass, copying each content once.
class MultipartForm {
public:
    // Bodies of this size or more go to a temporary file instead of memory.
    static constexpr qint64 encodingMemoryThreshold = 10'000'000;

    // A fresh boundary for each form: our fixed prefix and 16 lowercase hexadecimal digits.
    explicit MultipartForm(QByteArray boundary = randomBoundary());
    static QByteArray randomBoundary();
    static QByteArray boundaryPrefix() { return QByteArrayLiteral("lumivex.boundary."); }

    // `fileName` and `mimeType` are left out of the part's header when empty.
    void append(const QByteArray& content, const QByteArray& name, const QByteArray& fileName = {},
                const QByteArray& mimeType = {});

    [[nodiscard]] const QByteArray& boundary() const { return m_boundary; }
    [[nodiscard]] QByteArray contentType() const; // "multipart/form-data; boundary=…"
    [[nodiscard]] qint64 contentLength() const;   // exact size of the encoded body

    [[nodiscard]] QByteArray encode() const;
    // Writes the encoded body to `device`; false when a write fails.
    bool writeTo(QIODevice& device) const;

private:
    struct Part {
        QByteArray head; // boundary line and header lines, up to the empty line
        QByteArray content;
    };
    [[nodiscard]] QByteArray tail() const;

    QByteArray m_boundary;
    QList<Part> m_parts;
};

// An encoded form ready to send: in memory below the threshold, otherwise in an
// owner-only temporary file that is removed when this object goes.
class EncodedForm {
public:
    // Nothing (and `error` set) when the temporary file cannot be written.
    static std::unique_ptr<EncodedForm> make(const MultipartForm& form,
                                             qint64 threshold = MultipartForm::encodingMemoryThreshold,
                                             QString* error = nullptr);
    ~EncodedForm();

    [[nodiscard]] bool isInFile() const { return m_file != nullptr; }
    [[nodiscard]] QString filePath() const;                         // empty when in memory
    [[nodiscard]] const QByteArray& data() const { return m_data; } // empty when in a file
    [[nodiscard]] qint64 size() const { return m_size; }
    // The open file's descriptor (-1 when in memory), for reading with pread from any
    // one thread while nothing else uses the file.
    [[nodiscard]] int fileHandle() const;
    // The body as a device for the network layer, positioned at the start.
    [[nodiscard]] QIODevice* device();

private:
    EncodedForm() = default;
    QByteArray m_data;
    std::unique_ptr<QTemporaryFile> m_file;
    std::unique_ptr<QIODevice> m_buffer;
    qint64 m_size = 0;
};
