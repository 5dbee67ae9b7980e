#pragma once

namespace qb {

class AppContext;

/// Gives the window's REST layer its client: the selected broker's server and the session
/// token, read anew for every request, over the window's transport.
void configureRestLayer(AppContext &ctx);

} // namespace qb
