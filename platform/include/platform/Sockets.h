#pragma once
// The program starts and ends the sockets library around its life; this
// system needs no start-up, so both calls only succeed.

#include "platform/Types.h"

struct WSADATA {
    WORD wVersion = 0;
    WORD wHighVersion = 0;
};

int WSAStartup(WORD versionRequested, WSADATA* data);
int WSACleanup();
