/*
 * Serves files packed into the binary as Brotli-compressed table entries. resolve maps a URL
 * request to a packed path: the exact path first, then ".html", then "/index.html", then the start
 * page. file finds an entry by exact path and decompresses it into a buffer of its recorded raw
 * size. serve chains the two and returns an empty array when nothing decodes. Lookups scan the
 * table linearly.
 */
#include "AssetStore.h"

#include "PackedAssets.h"

#include <brotli/decode.h>

#include <QUrl>

namespace qb {
namespace {

const packed::Entry *entry(const QString &path)
{
    const QByteArray key = path.toUtf8();
    for (std::size_t i = 0; i < packed::kEntryCount; ++i)
        if (key == packed::kEntries[i].path)
            return &packed::kEntries[i];
    return nullptr;
}

QString normalised(const QString &request)
{
    // Only the URL's path is kept, so a query or fragment is dropped: "docs?x=1" becomes "/docs".
    QString path = QUrl(request).path();
    if (path.isEmpty())
        path = QStringLiteral("/");
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    return path;
}

} // namespace

// Decodes in a single call into a buffer sized to the expected length. Output longer than that
// leaves the decoder needing more space, and shorter output leaves room unfilled; both return
// nothing.
std::optional<QByteArray> AssetStore::decompress(const unsigned char *data, std::size_t size, std::size_t expectedSize)
{
    QByteArray out;
    out.resize(qsizetype(expectedSize));
    BrotliDecoderState *state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!state)
        return std::nullopt;
    std::size_t availableIn = size;
    const uint8_t *nextIn = data;
    std::size_t availableOut = expectedSize;
    auto *nextOut = reinterpret_cast<uint8_t *>(out.data());
    BrotliDecoderResult result = BrotliDecoderDecompressStream(state, &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
    // Output that would not fit the expected size means the table is inconsistent.
    const bool ok = result == BROTLI_DECODER_RESULT_SUCCESS && availableOut == 0;
    BrotliDecoderDestroyInstance(state);
    if (!ok)
        return std::nullopt;
    return out;
}

bool AssetStore::contains(const QString &path)
{
    return entry(path) != nullptr;
}

QString AssetStore::resolve(const QString &request)
{
    const QString path = normalised(request);
    if (contains(path))
        return path;
    QString trimmed = path;
    // Trailing slashes go, but a lone "/" stays. "/guide/" becomes "/guide" and tries
    // "/guide.html", then "/guide/index.html"; "/" tries "/.html", then "/index.html".
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    if (const QString html = trimmed + QStringLiteral(".html"); contains(html))
        return html;
    if (const QString index = (trimmed == QLatin1String("/") ? QString() : trimmed) + QStringLiteral("/index.html");
        contains(index))
        return index;
    return QString::fromLatin1(kStartPage);
}

std::optional<QByteArray> AssetStore::file(const QString &path)
{
    const packed::Entry *e = entry(path);
    if (!e)
        return std::nullopt;
    return decompress(e->data, e->size, e->rawSize);
}

QByteArray AssetStore::serve(const QString &path)
{
    // An empty array means no entry resolved or it failed to decode; a packed empty file looks the
    // same.
    return file(resolve(path)).value_or(QByteArray());
}

QStringList AssetStore::paths()
{
    QStringList out;
    for (std::size_t i = 0; i < packed::kEntryCount; ++i)
        out << QString::fromUtf8(packed::kEntries[i].path);
    return out;
}

} // namespace qb
