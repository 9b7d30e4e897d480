// The exception the class library throws.
#pragma once

#include <stdexcept>
#include <string>

class xmsg : public std::runtime_error {
 public:
  explicit xmsg(const std::string& why) : std::runtime_error(why) {}
  std::string why() const { return what(); }
};
