/*
 * Opens and tracks form windows through shell commands. runShellCommand turns every outcome of the
 * shell into an optional error text. openModal asks for a window with a fresh label and the input
 * encoded in its address, and records the label only when the shell agreed. Labels leave the set
 * through closeModal, or when any window writes the closed key in the shared storage. untrack
 * clears the open flag and data once the set is empty and emits changed.
 */
#include "ModalWindows.h"

#include "AppContext.h"
#include "Scheduler.h"
#include "LocalStorage.h"
#include "ShellBridge.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrl>

Q_LOGGING_CATEGORY(lcModal, "qb.modal")

namespace qb {

namespace {
constexpr auto kWindowClosedKey = "quorbex:window-closed";
} // namespace

QCoro::Task<std::optional<QString>> runShellCommand(AppContext &ctx, QString command, QJsonObject args)
{
    // Both the missing shell and thrown exceptions become error text, so callers only ever check
    // the optional.
    if (!ctx.hasShell())
        co_return QString::fromLatin1("no shell in this window");
    try {
        QCoro::Task<ShellResult> running = ctx.shell().invoke(command, args);
        const ShellResult result = co_await std::move(running);
        co_return result.ok ? std::nullopt : std::optional<QString>(result.error);
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what());
    }
}

QCoro::Task<std::optional<QString>> closeOwnWindow(AppContext &ctx)
{
    QJsonObject args;
    args.insert(QString::fromLatin1("label"), ctx.windowLabel());
    QCoro::Task<std::optional<QString>> closing = runShellCommand(ctx, QString::fromLatin1("close_window"), args);
    co_return co_await std::move(closing);
}

ModalWindows::ModalWindows(AppContext &ctx, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
{
    // A window the user closed by hand is no longer tracked: the shell notes every closing in
    // the storage all windows share.
    if (LocalStorage *storage = ctx.storage())
        connect(storage, &LocalStorage::changed, this, [this, storage](const QString &key) {
            if (key != QLatin1String(kWindowClosedKey))
                return;
            // An absent, unreadable or non-JSON value yields an empty label, which is not tracked,
            // so the notice is ignored.
            const QString label = QJsonDocument::fromJson(storage->value(key).value_or(QString()).toUtf8())
                                      .object()
                                      .value(QStringLiteral("label"))
                                      .toString();
            if (m_windows.contains(label))
                untrack(label);
        });
}

QString ModalWindows::makeLabel(qint64 nowMs)
{
    // A base-36 rendering of a random fraction: its first 9 characters after the point.
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    double fraction = QRandomGenerator::global()->generateDouble();
    QString random;
    // Each step takes the integer part of fraction*36 as a digit; fraction stays below 1, so the
    // digit is 0 to 35. For fraction 0.5 and nowMs 1000, the first step gives 18, which is "i".
    // The remainder is then 0, so the loop stops early and the label is "modal_1000_i".
    for (int i = 0; i < 9 && fraction > 0; ++i) {
        fraction *= 36;
        const int digit = int(fraction);
        random += QLatin1Char(digits[digit]);
        fraction -= digit;
    }
    return QStringLiteral("modal_%1_%2").arg(nowMs).arg(random);
}

QString ModalWindows::address(const QString &route, const std::optional<QJsonObject> &data)
{
    if (!data)
        return route;
    const QByteArray json = QJsonDocument(*data).toJson(QJsonDocument::Compact);
    // For route "/form" and data {"a":1} this gives "/form?data=%7B%22a%22%3A1%7D". NativeModal
    // decodes the same parameter.
    return route + QStringLiteral("?data=") + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(json)));
}

QCoro::Task<QString> ModalWindows::openModal(QString route, std::optional<QJsonObject> data, Options options)
{
    const QString label = makeLabel(m_ctx.scheduler().now());
    QJsonObject args;
    args.insert(QString::fromLatin1("label"), label);
    args.insert(QString::fromLatin1("url"), address(route, data));
    args.insert(QString::fromLatin1("width"), options.width);
    args.insert(QString::fromLatin1("height"), options.height);
    args.insert(QString::fromLatin1("title"), options.title);
    args.insert(QString::fromLatin1("center"), options.center);
    // The manager may be destroyed while the shell answers. The guard keeps the code after the
    // await from touching its members in that case.
    QPointer<ModalWindows> self(this);
    QCoro::Task<std::optional<QString>> creating = runShellCommand(m_ctx, QString::fromLatin1("create_window"), args);
    const std::optional<QString> error = co_await std::move(creating);
    if (error) {
        qCWarning(lcModal).noquote() << "Error opening modal window:" << *error;
        // A refusal leaves nothing tracked and reaches the caller as an exception carrying the
        // shell's text.
        throw std::runtime_error(error->toStdString());
    }
    if (self) {
        m_windows.insert(label);
        m_open = true;
        // The data of the most recently opened window replaces any earlier one.
        m_data = data;
        Q_EMIT changed();
    }
    co_return label;
}

QCoro::Task<> ModalWindows::closeModal(QString label)
{
    QPointer<ModalWindows> self(this);
    QJsonObject args;
    args.insert(QString::fromLatin1("label"), label);
    QCoro::Task<std::optional<QString>> closing = runShellCommand(m_ctx, QString::fromLatin1("close_window"), args);
    const std::optional<QString> error = co_await std::move(closing);
    if (error) {
        // A failed close keeps the label tracked.
        qCWarning(lcModal).noquote() << "Error closing modal window:" << *error;
        co_return;
    }
    if (self)
        untrack(label);
}

QCoro::Task<> ModalWindows::focusModal(QString label)
{
    QJsonObject args;
    args.insert(QString::fromLatin1("label"), label);
    QCoro::Task<std::optional<QString>> focusing = runShellCommand(m_ctx, QString::fromLatin1("focus_window"), args);
    const std::optional<QString> error = co_await std::move(focusing);
    if (error)
        qCWarning(lcModal).noquote() << "Error focusing modal window:" << *error;
}

QCoro::Task<> ModalWindows::closeAllModals()
{
    // Every close is asked for at once; this completes when all have answered.
    std::vector<QCoro::Task<>> closing;
    // getOpenWindows returns a copy, so untrack changing m_windows during the closes cannot
    // disturb this loop.
    for (const QString &label : getOpenWindows())
        closing.push_back(closeModal(label));
    for (auto &task : closing)
        co_await std::move(task);
}

QStringList ModalWindows::getOpenWindows() const
{
    QStringList labels(m_windows.cbegin(), m_windows.cend());
    // The labels are sorted because set order is arbitrary.
    labels.sort();
    return labels;
}

void ModalWindows::untrack(const QString &label)
{
    m_windows.remove(label);
    if (m_windows.isEmpty()) {
        m_open = false;
        m_data.reset();
    }
    // changed is emitted even when the label was not tracked.
    Q_EMIT changed();
}

} // namespace qb
