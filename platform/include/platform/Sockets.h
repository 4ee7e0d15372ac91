#pragma once
// The program starts and ends the sockets library around its life; this
// system needs no start-up, so both calls only succeed and report nothing.

#include "platform/Types.h"

struct WSADATA {};

int WSAStartup(WORD versionRequested, WSADATA* data);
int WSACleanup();
