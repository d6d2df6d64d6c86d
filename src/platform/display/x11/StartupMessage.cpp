#include "StartupMessage.h"

#include <algorithm>

std::string StartupRemoveMessage(std::string_view id)
{
    std::string message = "remove: ID=\"";
    for (char c : id) {
        if (c == '"' || c == '\\')
            message += '\\';
        message += c;
    }
    message += '"';
    return message;
}

std::vector<std::array<char, 20>> StartupMessageChunks(std::string_view message)
{
    std::vector<std::array<char, 20>> chunks;
    // The receiver reads up to the NUL, so it must arrive, even as a chunk of its own.
    const size_t total = message.size() + 1;
    for (size_t offset = 0; offset < total; offset += 20) {
        std::array<char, 20> chunk{};
        if (offset < message.size())
            std::copy_n(message.data() + offset, std::min<size_t>(20, message.size() - offset), chunk.data());
        chunks.push_back(chunk);
    }
    return chunks;
}
