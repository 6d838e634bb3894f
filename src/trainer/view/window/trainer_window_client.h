#pragma once

#include <functional>

namespace tv {

class AppController;
class BaseClient;
class UserClient;

// The trainer window's few uses of its own account client, kept in a file of their own: the server
// protocol header and the solver answer headers do not meet in one file.
// Hands the application controller to the client and returns it as the solver model's client.
BaseClient* attach_app_controller(UserClient* client, AppController* controller);
// Reopens the connection (job thread).
void reconnect_client(UserClient* client);
void disconnect_client(UserClient* client);
// Runs `goodbye` (job thread) with its requests kept to the connection that is open, then closes it:
// a connection that is gone took the server's state with it, and none is opened to end it.
void end_connection(UserClient* client, const std::function<void()>& goodbye);

} // namespace tv
