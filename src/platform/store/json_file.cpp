// Reading and parsing a JSON file, with a problem text that never quotes the file.
#include "platform/store/json_file.h"

namespace boleia {

ReadResult ReadJsonFile(const std::filesystem::path& file, nlohmann::json& out,
                        std::string* problem) {
    std::string text;
    std::string error;
    const ReadResult read = ReadWholeFile(file, text, &error);
    if (read == ReadResult::Missing) return read;
    if (read == ReadResult::Failed) {
        if (problem) *problem = "cannot be read (" + error + ")";
        return read;
    }
    try {
        out = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        if (problem)
            *problem = "is not valid JSON at " + TextPosition(text, e.byte > 0 ? e.byte - 1 : 0);
        return ReadResult::Failed;
    } catch (const nlohmann::json::out_of_range&) {
        // A number past the range of a double ("1e400") is no value the game ever wrote.
        if (problem) *problem = "holds a number too large to read";
        return ReadResult::Failed;
    }
    return ReadResult::Ok;
}

}  // namespace boleia
