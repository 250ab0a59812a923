// A completed request as its reply handler sees it, and the handler's type.
#pragma once

#include <functional>
#include <string_view>

#include <QObject>

#include "comm/kelmcomm_api.h"
#include "link/reply_parsers.h"

// The engine's own copy of the library's record, and the owner while it still
// exists (null once it closed, and for requests sent without one).
struct CompletedRequest {
  ArmRequest record{};
  QObject* owner = nullptr;
  std::string_view reply() const { return replyText(record.reply, sizeof record.reply); }
};

// 0 for a good reply, non-zero (-1) for a bad one.
using ReplyHandler = std::function<int(CompletedRequest&)>;
