#pragma once
// The select-loop socket library. What runs where:
// - The select-loop thread (CIOEventManager, one per process): every handler
//   of a registered CIOEvent, hence CConnection / CTCPClient frames and
//   disconnects, the handshake notifications of CSocketClient and
//   CSocketServer, the listener's accepts and IManagerTCPNotify validation.
// - One thread per connect attempt (IConnectTCPGroup): the connected report;
//   the connector's supervisor thread: the failure report.
// - One thread per UDP receiver (CUDPReceiver, CManagerUDP): OnReceivedFrom.
// - Any thread: queueing frames (CConnection::SetDataBuffer), registering and
//   removing sockets, sending UDP datagrams.
#include "snet/ConnectTCPGroup.h"
#include "snet/Connection.h"
#include "snet/Frame.h"
#include "snet/IOEvent.h"
#include "snet/IOEventManager.h"
#include "snet/ManagerTCP.h"
#include "snet/ManagerUDP.h"
#include "snet/NetInterface.h"
#include "snet/Socket.h"
#include "snet/SocketClient.h"
#include "snet/SocketServer.h"
#include "snet/SocketTCP.h"
#include "snet/SocketUDP.h"
#include "snet/TCPClient.h"
#include "snet/TCPListener.h"
#include "snet/UDPReceiver.h"
