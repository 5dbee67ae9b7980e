/*
 * Installs a BrokerHttpClient on the ApiLayer store. Its two callbacks read the selected broker's
 * "server" and the auth token through the context at call time, so later broker or token changes
 * apply without reconfiguring.
 */
#include "RestBinding.h"

#include "AuthStore.h"
#include "BrokerStore.h"

#include <client/api/ApiRequest.h>
#include <client/app/AppContext.h>

namespace qb {

void configureRestLayer(AppContext &ctx)
{
    auto &layer = ctx.store<ApiLayer>();
    AppContext *c = &ctx;
    layer.setHttpClient(std::make_shared<BrokerHttpClient>(
        [c] { return c->store<BrokerStore>().selectedBroker().value(QStringLiteral("server")).toString(); },
        [c] { return c->store<AuthStore>().token(); }, layer.transport()));
}

} // namespace qb
