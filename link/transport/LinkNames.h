#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lustrane::link {

// Every name puts a "." between its numbers, so that key 12 with id 345 and
// key 123 with id 45 never meet.
std::string requestQueueName(const std::string& key, std::int32_t pid);
std::string responseQueueName(const std::string& key, std::int32_t pid);

// A name field of a record: at most 32 bytes, up to the first zero.
std::string readNameField(const char* field);
// The name, zero-filled; a name of 32 bytes or more is cut at 32 (no zero).
void writeNameField(char* field, const std::string& name);

// Whether name is one the link opens for tag and id: tag + id, or tag + id +
// "." + a counter of digits. Anything else a peer sends is refused.
bool isLinkBufferName(const std::string& name, const std::string& tag, const std::string& id);

// Whether a POSIX shared-object name (without the "/") is one of the link's
// own, as the platform layer spells blocks, mutexes and events; when it is
// and `rest` is given, *rest is what follows the object's kind, starting with
// the channel key or id.
bool isLinkObjectName(const std::string& posixName, std::string* rest = nullptr);

// Whether a POSIX shared-object name is one of the link's objects of channel
// key (or of the process id given as key): the digits after the kind are key
// and no more.
bool isLinkObjectOfKey(const std::string& posixName, const std::string& key);

// A channel key or process id as the link writes them: 1 to 10 decimal digits.
bool isLinkNumber(const std::string& text);

} // namespace lustrane::link
