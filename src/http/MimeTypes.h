#pragma once
// The server's MIME type table: the type of a file by its extension, without
// regard to case; "application/octet-stream" for an unknown one.

#include <string>
#include <string_view>

std::string MimeTypeOf(std::string_view fileName);
