// Sending a stored result to the online score table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace brakkon::records {

inline constexpr const char* kCantConnectMessage = "Can't connect to server!";

// Asks the score server at `host` for its version record and sends it the
// encoded result, then, when the server handed out a one-time p and there is
// one, `recording` (the race that made the score) for the server to play again.
// Blocks until every request has finished. A server that cannot be reached,
// answers with an error or not with "OK" is reported in an information box and
// nothing is sent; the outcomes of the sending and of the upload are not looked at.
void SubmitScore(platform::IHttp& http, platform::IDialogs& dialogs, const std::string& host,
                 const std::string& name, std::int32_t score, const std::string& country,
                 std::string_view recording = {});

}  // namespace brakkon::records
