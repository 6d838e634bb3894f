/*
 * Connects a remote solver to the test server: an account client logs in with a token issued by
 * that server, then the solver is set up on the same controller and given the client. set_up() has
 * to succeed before take_solver() has a solver to hand out.
 */
#include "server_source.h"

#include "server/client_test_env.h"
#include "server/remote_solver.h"
#include "server/server_settings.h"
#include "server/user_client.h"
#include "support/devserver_fixture.h"

namespace tv::test {

// Members are destroyed in reverse order, so the solver goes before the client and the controller
// it was given.
struct ServerSource::Parts {
    ClientTestEnv env;
    std::unique_ptr<UserClient> client;
    std::unique_ptr<remote::Solver> solver;
};

ServerSource::ServerSource()
    : m_parts(std::make_unique<Parts>())
{
}

ServerSource::~ServerSource() = default;

bool ServerSource::set_up(DevServerFixture& server, std::string& error)
{
    if (!m_parts->env.set_up(server.public_key_file())) {
        error = "program folder not set up";
        return false;
    }
    m_parts->env.controller.set_access_token(server.token_for("demo", 3600, "access"));
    m_parts->client = std::make_unique<UserClient>(
        server.host().toStdString(), server.port(), REQUEST_TIMEOUT, server.ca_file().toStdString());
    m_parts->client->set_app_controller(&m_parts->env.controller);
    m_parts->client->init_connection();
    if (!m_parts->client->is_connected()) {
        error = "no connection to the stand-in server";
        return false;
    }
    m_parts->solver = std::make_unique<remote::Solver>(
        server.host().toStdString(), server.port(), REQUEST_TIMEOUT, server.ca_file().toStdString());
    m_parts->solver->set_app_controller(&m_parts->env.controller);
    m_parts->solver->set_base_client(m_parts->client.get());
    return true;
}

std::unique_ptr<SolverBackend> ServerSource::take_solver()
{
    // The move leaves null behind, so a second call returns null. The client stays here, so this
    // object has to outlive the use of the solver.
    return std::move(m_parts->solver);
}

std::string ServerSource::settings_file() const
{
    return settings_file_path();
}

} // namespace tv::test
