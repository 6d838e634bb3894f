/*
 * Forwards a few calls to the account client, leaving out the client's part when the pointer is
 * null.
 */
#include "trainer/view/window/trainer_window_client.h"

#include "server/user_client.h"

namespace tv {

BaseClient* attach_app_controller(UserClient* client, AppController* controller)
{
    if (!client)
        return nullptr;
    client->set_app_controller(controller);
    return client;
}

void reconnect_client(UserClient* client)
{
    if (client)
        client->init_connection();
}

void disconnect_client(UserClient* client)
{
    if (client)
        client->disconnect();
}

void end_connection(UserClient* client, const std::function<void()>& goodbye)
{
    {
        // The block ends its lifetime before the disconnect, so it spans just the goodbye.
        KeptConnectionOnly kept;
        if (goodbye)
            goodbye();
    }
    disconnect_client(client);
}

} // namespace tv
