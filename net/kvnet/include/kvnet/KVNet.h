#pragma once
// KVNet: asynchronous TCP, UDP and LAN-broadcast endpoints. Each endpoint
// object owns its own I/O service and one worker thread that runs it; its
// notify interface is called on that thread. Objects are independent of each
// other; loading the library starts nothing.
#include "kvnet/IBrocastService.h"
#include "kvnet/ITcpClient.h"
#include "kvnet/ITcpServer.h"
#include "kvnet/IUdpClient.h"
