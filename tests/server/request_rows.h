/*
 * Pairs client calls with the JSON text each should produce, so that a caller can walk the rows,
 * run each operation on a UserClient and a remote::Solver, and compare what was sent. Fixed
 * arguments keep the bodies constant except for the tokens, which appear as @T for the access
 * token and @R for the refresh token. The account rows come first and use the user client; the
 * rows from start_solver to exit use the solver.
 */
#pragma once

// The golden table: one call per request type and the exact body it must send.

#include "server/remote_solver.h"
#include "server/user_client.h"

#include <functional>
#include <vector>

namespace tv::test {

using Operation = std::function<ServerReply(UserClient&, remote::Solver&)>;

struct Row {
    // Equals the request_type inside body; a new row must keep the two the same.
    const char* type;
    // Takes both clients so that all rows share one signature; a row leaves the one it does not
    // use unnamed.
    Operation run;
    const char* body;
};

const std::vector<Row>& request_rows()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls give the same rows.
    static const std::vector<Row> rows = {
        { "version_num", [](UserClient& c, remote::Solver&) { return c.request_current_version(); },
            R"({"request_type": "version_num"})" },
        { "check_user_existence",
            [](UserClient& c, remote::Solver&) {
                return c.check_if_user_exists("j@example.com", "J\xc3\xb6rg");
            },
            R"({"request_type": "check_user_existence", "email": "j@example.com", "username": "J\u00f6rg"})" },
        { "create_activation_code",
            [](UserClient& c, remote::Solver&) { return c.request_activation_code("j@example.com"); },
            R"({"request_type": "create_activation_code", "email": "j@example.com"})" },
        { "resend_activation_code",
            [](UserClient& c, remote::Solver&) { return c.resend_activation_code("j@example.com"); },
            R"({"request_type": "resend_activation_code", "email": "j@example.com"})" },
        { "register",
            [](UserClient& c, remote::Solver&) {
                // The code is passed and expected as text, because 042042 as a number would lose
                // its leading zero.
                return c.register_user("joerg", "P\xc3\xa4ss-1x", "j@example.com", "042042");
            },
            R"({"request_type": "register", "username": "joerg", "pw": "P\u00e4ss-1x", "email": "j@example.com", "code": "042042"})" },
        { "login_userdata",
            [](UserClient& c, remote::Solver&) { return c.login_user_with_userdata("demo", "a\"b\\c"); },
            R"({"request_type": "login_userdata", "username": "demo", "pw": "a\"b\\c", "software_version": "1.6.5"})" },
        { "login_token",
            [](UserClient& c, remote::Solver&) {
                // The row passes the token itself, whereas the later rows with @T give none and
                // leave it to the client. It is read when the row runs, not when the table is
                // built.
                return c.login_user_with_token(c.app_controller()->access_token());
            },
            R"({"request_type": "login_token", "token": "@T", "software_version": "1.6.5"})" },
        { "get_access_token",
            [](UserClient& c, remote::Solver&) {
                // The JSON field is called token here too, but it carries the refresh token, hence
                // @R instead of @T.
                return c.get_new_access_token(c.app_controller()->refresh_token());
            },
            R"({"request_type": "get_access_token", "token": "@R"})" },
        { "password_forgotten",
            [](UserClient& c, remote::Solver&) { return c.forgot_password("j@example.com"); },
            R"({"request_type": "password_forgotten", "email": "j@example.com"})" },
        { "change_password",
            [](UserClient& c, remote::Solver&) {
                return c.change_password("demo", "old", "n\xe2\x82\xac w");
            },
            R"({"request_type": "change_password", "username": "demo", "pw": "old", "new_pw": "n\u20ac w"})" },
        { "get_feature_models", [](UserClient& c, remote::Solver&) { return c.fetch_feature_models("demo"); },
            R"({"request_type": "get_feature_models", "username": "demo", "token": "@T"})" },
        { "vote_for_feature", [](UserClient& c, remote::Solver&) { return c.vote_for_feature("demo", "-1"); },
            R"({"request_type": "vote_for_feature", "username": "demo", "feature_name": "-1", "token": "@T"})" },
        { "start_solver", [](UserClient&, remote::Solver& s) { return s.start(); },
            R"({"request_type": "start_solver", "token": "@T"})" },
        { "set_threads", [](UserClient&, remote::Solver& s) { return s.set_threads(8); },
            R"({"request_type": "set_threads", "num_threads": 8, "token": "@T"})" },
        { "load_tree",
            [](UserClient&, remote::Solver& s) { return s.load_tree("BTNvsBB_20bb_OPEN-CALL_AhKd7c"); },
            R"({"request_type": "load_tree", "tree_path": "BTNvsBB_20bb_OPEN-CALL_AhKd7c", "token": "@T"})" },
        { "show_node", [](UserClient&, remote::Solver& s) { return s.show_node("r:0"); },
            R"({"request_type": "show_node", "node": "r:0", "token": "@T"})" },
        { "show_children", [](UserClient&, remote::Solver& s) { return s.show_children("r:0:c"); },
            R"({"request_type": "show_children", "node": "r:0:c", "token": "@T"})" },
        { "solver_time", [](UserClient&, remote::Solver& s) { return s.solver_time(); },
            R"({"request_type": "solver_time", "token": "@T"})" },
        { "effective_stack", [](UserClient&, remote::Solver& s) { return s.show_effective_stack(); },
            R"({"request_type": "effective_stack", "token": "@T"})" },
        { "show_range", [](UserClient&, remote::Solver& s) { return s.show_range("IP", "r:0"); },
            R"({"request_type": "show_range", "position": "IP", "node": "r:0", "token": "@T"})" },
        { "show_equity", [](UserClient&, remote::Solver& s) { return s.show_equity("OOP", "r:0:b30"); },
            R"({"request_type": "show_equity", "position": "OOP", "node": "r:0:b30", "token": "@T"})" },
        { "show_ev", [](UserClient&, remote::Solver& s) { return s.show_ev("IP", "r:0"); },
            R"({"request_type": "show_ev", "position": "IP", "node": "r:0", "token": "@T"})" },
        { "show_strategy", [](UserClient&, remote::Solver& s) { return s.show_strategy("r:0"); },
            R"({"request_type": "show_strategy", "node": "r:0", "token": "@T"})" },
        { "exit", [](UserClient&, remote::Solver& s) { return s.exit(); },
            R"({"request_type": "exit", "token": "@T"})" },
    };
    return rows;
}

} // namespace tv::test
