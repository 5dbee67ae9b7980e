#include "TradeTabs.h"

namespace qb {

int TradeTabs::acquire()
{
    int id = 0;
    while (m_held.contains(id))
        ++id;
    m_held.insert(id);
    return id;
}

} // namespace qb
