// The network built-ins ("Networking.." group): sockets and servers by
// socket-table index, connects, the sends, name resolution and the settings.
#pragma once

// Empties the socket table and registers the fifteen routines.
void Network_Init();
