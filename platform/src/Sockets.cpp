#include "platform/Sockets.h"

int WSAStartup(WORD versionRequested, WSADATA* data)
{
    if (data) {
        data->wVersion = versionRequested;
        data->wHighVersion = versionRequested;
    }
    return 0;
}

int WSACleanup()
{
    return 0;
}
