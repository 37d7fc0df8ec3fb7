// Command-line flags of boleia-services; each flag is also an environment variable.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "services/server.h"

namespace boleia::services {

struct OptionSpec {
    const char* flag;  // "--http-port"
    const char* env;   // "BOLEIA_HTTP_PORT"
    const char* help;
};
const std::vector<OptionSpec>& OptionSpecs();

// Fills *out from the environment, then from args (flags win). getEnv returns null for
// an unset variable. False with *error on a bad value; *help set for --help.
bool ParseOptions(const std::vector<std::string>& args,
                  const std::function<const char*(const char*)>& getEnv, ServerOptions* out,
                  std::string* error, bool* help);

std::string UsageText();

}  // namespace boleia::services
