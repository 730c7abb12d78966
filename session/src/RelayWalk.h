#pragma once
// The rule every link to the relays follows: which transport a link is made
// with, and where it goes after a link failed. The flag is whatever the link
// keeps it in (a plain or an atomic bool).

// The transport mode's hold on the TCP flag: 0 forces UDP, 1 TCP, any other
// value (automatic) leaves it as it is.
template <class Flag>
void ApplyTransMode(Flag& useTcp, int mode)
{
    if (mode == 0)
        useTcp = false;
    else if (mode == 1)
        useTcp = true;
}

// After a failed link: automatic mode and a proxy try TCP on the same relay
// once; a forced transport has nothing else to try there, so it (and a
// failed TCP link) goes on over UDP to the next relay. True when the walk
// moves on to the next relay.
template <class Flag>
bool StepRelayWalk(Flag& useTcp, int mode, int proxyType)
{
    const bool toggles = proxyType != 0 || (mode != 0 && mode != 1);
    if (toggles && !useTcp) {
        useTcp = true;
        return false;
    }
    useTcp = false;
    return true;
}
