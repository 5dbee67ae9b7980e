#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace qb {

/// The packaged client files, stored Brotli-compressed in the executable and
/// decompressed on request.
class AssetStore final
{
public:
    static constexpr auto kStartPage = "/index.html";

    /// Which packaged file answers a request for `path`: the exact path, then path + ".html",
    /// then path + "/index.html", otherwise the start page. The query is ignored.
    [[nodiscard]] static QString resolve(const QString &path);
    /// The decompressed file at exactly `path`; nothing when it is not packaged or damaged.
    [[nodiscard]] static std::optional<QByteArray> file(const QString &path);
    /// The decompressed file answering a request for `path` (see resolve).
    [[nodiscard]] static QByteArray serve(const QString &path);
    [[nodiscard]] static QStringList paths();
    [[nodiscard]] static bool contains(const QString &path);

    /// Brotli decoding that rejects truncated or corrupt input.
    [[nodiscard]] static std::optional<QByteArray> decompress(const unsigned char *data, std::size_t size,
                                                              std::size_t expectedSize);
};

} // namespace qb
