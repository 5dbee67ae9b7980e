/*
 * Frames a form shown in its own window. The constructor reads the JSON input from the window's
 * data query parameter. save writes the result record to shared storage for the opener, and close
 * asks the shell to close this window.
 */
#include "NativeModal.h"

#include "AppContext.h"
#include "LocalStorage.h"
#include "ModalWindows.h"
#include "Tasks.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QLabel>
#include <QLoggingCategory>
#include <QUrlQuery>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcNativeModal, "qb.modal")

namespace qb {

NativeModal::NativeModal(AppContext &ctx, QString defaultTitle, QString eventName, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_eventName(std::move(eventName))
    , m_body(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("NativeModal"));
    setAttribute(Qt::WA_StyledBackground);
    setProperty("surface", "background");
    setAccessibleName(defaultTitle);
    m_body->setContentsMargins(16, 16, 16, 16);
    const QUrlQuery query(ctx.url());
    if (query.hasQueryItem(QStringLiteral("data"))) {
        // FullyDecoded undoes the percent-encoding that ModalWindows::address applied. An invalid
        // or non-object value is only logged, and data() stays empty.
        const QString text = query.queryItemValue(QStringLiteral("data"), QUrl::FullyDecoded);
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            qCWarning(lcNativeModal).noquote() << "Error parsing modal data:"
                                               << (error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not a JSON record"));
        else
            m_data = doc.object();
    }
}

void NativeModal::setContent(QWidget *content)
{
    content->setParent(this);
    m_body->addWidget(content);
}

void NativeModal::save(const QJsonObject &result)
{
    LocalStorage *storage = m_ctx.storage();
    const QJsonObject record{{QStringLiteral("event"), m_eventName},
                             {QStringLiteral("data"), result},
                             {QStringLiteral("timestamp"), QDateTime::currentMSecsSinceEpoch()}};
    // Without storage, or after a refused write, the window stays open and the form keeps what the
    // user entered.
    if (!storage || !storage->setValue(QString::fromLatin1(kResultKey), QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)))) {
        qCWarning(lcNativeModal).noquote() << "❌ NativeModal: Error saving data:" << (storage ? "the storage refused the write" : "no storage");
        return;
    }
    close();
}

void NativeModal::close()
{
    AppContext &ctx = m_ctx;
    // The context is passed as an argument rather than captured. A coroutine lambda's captures
    // live in the temporary lambda, which is gone once the task is handed to spawn, while
    // arguments are kept in the coroutine frame.
    spawn([](AppContext &c) -> QCoro::Task<> {
        QCoro::Task<std::optional<QString>> closing = closeOwnWindow(c);
        if (const std::optional<QString> error = co_await std::move(closing))
            qCWarning(lcNativeModal).noquote() << "❌ NativeModal: Error closing window:" << *error;
    }(ctx));
}

} // namespace qb
