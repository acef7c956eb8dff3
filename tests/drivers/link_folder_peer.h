#pragma once

// The Link device program's stand-in (tools/sim/link_folder_peer.h) for tests, and a
// test clock under which the peer answers at every wait of the driver.

#include "platform/clock.h"
#include "tools/sim/link_folder_peer.h"

namespace kelvora::test {

using sim::LinkFolderPeer;

// A test clock that lets the peer do a round at every wait.
class LinkPeerClock : public platform::FakeClock
{
public:
    explicit LinkPeerClock(LinkFolderPeer &peer) : m_peer(peer) {}
    void sleep(int ms) override
    {
        FakeClock::sleep(ms);
        ++sleeps;
        m_peer.pump();
    }
    int sleeps = 0;

private:
    LinkFolderPeer &m_peer;
};

} // namespace kelvora::test
