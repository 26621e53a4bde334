/*
 * Builds a multipart/form-data body, writing each part's headers as the part is appended. The body
 * comes out as one byte array, as writes to a device, or through EncodedForm, which keeps small
 * bodies in memory and larger ones in a temporary file. contentLength adds up the same pieces that
 * encode and writeTo emit.
 */
#include "multipartform.h"

#include <QBuffer>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryFile>

namespace {
const QByteArray crlf = QByteArrayLiteral("\r\n");
}

MultipartForm::MultipartForm(QByteArray boundary)
    : m_boundary(std::move(boundary))
{}

QByteArray MultipartForm::randomBoundary()
{
    auto* random = QRandomGenerator::system();
    const quint32 first = random->generate();
    const quint32 second = random->generate();
    // Each 32-bit value becomes eight hex digits, padded with leading zeros (0x1a2b becomes
    // 00001a2b), so 16 random characters follow the prefix.
    return boundaryPrefix() + QByteArray::number(first, 16).rightJustified(8, '0') +
           QByteArray::number(second, 16).rightJustified(8, '0');
}

void MultipartForm::append(const QByteArray& content, const QByteArray& name, const QByteArray& fileName,
                           const QByteArray& mimeType)
{
    QByteArray head;
    // The first part opens the body; each further one starts after the previous content.
    if (!m_parts.isEmpty())
        head += crlf;
    head += "--" + m_boundary + crlf;
    head += "Content-Disposition: form-data; name=\"" + name + '"';
    if (!fileName.isEmpty())
        head += "; filename=\"" + fileName + '"';
    head += crlf;
    if (!mimeType.isEmpty())
        head += "Content-Type: " + mimeType + crlf;
    head += crlf;
    m_parts.append({head, content});
}

QByteArray MultipartForm::contentType() const
{
    return "multipart/form-data; boundary=" + m_boundary;
}

QByteArray MultipartForm::tail() const
{
    // The leading CRLF ends the last part's content, as the CRLF opening each later part's head
    // ends the part before it.
    return crlf + "--" + m_boundary + "--" + crlf;
}

qint64 MultipartForm::contentLength() const
{
    qint64 total = tail().size();
    for (const Part& part : m_parts)
        total += part.head.size() + part.content.size();
    return total;
}

QByteArray MultipartForm::encode() const
{
    QByteArray body;
    body.reserve(contentLength());
    for (const Part& part : m_parts) {
        body.append(part.head);
        body.append(part.content);
    }
    body.append(tail());
    return body;
}

bool MultipartForm::writeTo(QIODevice& device) const
{
    auto write = [&device](const QByteArray& bytes) { return device.write(bytes) == bytes.size(); };
    for (const Part& part : m_parts) {
        if (!write(part.head) || !write(part.content))
            return false;
    }
    return write(tail());
}

std::unique_ptr<EncodedForm> EncodedForm::make(const MultipartForm& form, qint64 threshold, QString* error)
{
    std::unique_ptr<EncodedForm> encoded(new EncodedForm);
    encoded->m_size = form.contentLength();
    // A body shorter than threshold is encoded in memory; at or above it, the body is written part
    // by part to a temporary file and never built as one array.
    if (encoded->m_size < threshold) {
        encoded->m_data = form.encode();
        return encoded;
    }
    // QTemporaryFile creates its file readable and writable by the owner only.
    auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/lumivex-upload-XXXXXX"));
    // Flushing and rewinding let a reader of device() or fileHandle() see the whole body from its
    // start.
    if (!file->open() || !form.writeTo(*file) || !file->flush() || !file->seek(0)) {
        if (error)
            *error = file->errorString();
        return nullptr;
    }
    encoded->m_file = std::move(file);
    return encoded;
}

EncodedForm::~EncodedForm() = default;

QString EncodedForm::filePath() const
{
    return m_file ? m_file->fileName() : QString();
}

int EncodedForm::fileHandle() const
{
    return m_file ? m_file->handle() : -1;
}

QIODevice* EncodedForm::device()
{
    if (m_file)
        return m_file.get();
    // The buffer is created on the first call and reads m_data without copying it.
    if (!m_buffer) {
        auto buffer = std::make_unique<QBuffer>(&m_data);
        buffer->open(QIODevice::ReadOnly);
        m_buffer = std::move(buffer);
    }
    return m_buffer.get();
}
