/*
 * Both calls report success without doing anything, as sockets need no set-up.
 */
#include "platform/Sockets.h"

int WSAStartup(WORD, WSADATA*)
{
    return 0;
}

int WSACleanup()
{
    return 0;
}
