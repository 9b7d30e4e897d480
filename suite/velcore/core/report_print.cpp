/*
 * Turns a text file into printed pages. PrintReport opens the document and its first page, then
 * PrintReportLines pulls pieces from a TextPieceReader and hands them to a DeviceTarget, which
 * places them on the device. The reader keeps its buffer position between calls, so one reader
 * must serve the whole file.
 */
#include "report_print.h"

#include <cstring>

namespace velcore {

int TextPieceReader::RawGet() {
  if (at_ == have_) {
    if (ended_) return -1;
    have_ = file_.ReadAt(offset_, buffer_, sizeof buffer_);
    offset_ += have_;
    at_ = 0;
    if (have_ == 0) {
      ended_ = true;
      return -1;
    }
  }
  return buffer_[at_++];
}

int TextPieceReader::Get() {
  int c = RawGet();
  if (c == 0x1A) {
    ended_ = true;
    // Dropping the buffered rest makes RawGet find an empty buffer with ended_ set, so later calls
    // return -1 too.
    have_ = at_ = 0;
    return -1;
  }
  if (c == '\r') {
    int next = RawGet();
    if (next == '\n') return '\n';
    // Stepping back works even after a refill, because a byte returned by RawGet leaves at_ at 1
    // or more.
    if (next >= 0) --at_;  // keep it for the next call
  }
  return c;
}

bool TextPieceReader::Next(char* out, size_t size) {
  size_t n = 0;
  while (n + 1 < size) {
    int c = Get();
    if (c < 0) break;
    out[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  out[n] = 0;
  return n > 0;
}

int LinesPerPage(int pageHeight, int lineHeight) {
  if (lineHeight <= 0) return 0;
  // 660 pixels at 20 per line give 32 lines, placed at y 20 to 640.
  return pageHeight / lineHeight - 1;
}

bool PrintReportLines(ByteSource& file, int linesPerPage, PrintTarget& target) {
  TextPieceReader reader(file);
  char piece[256];
  int line = 1;
  while (reader.Next(piece, sizeof piece)) {
    size_t length = std::strlen(piece);
    if (length && piece[length - 1] == '\n') piece[--length] = 0;
    if (length && piece[length - 1] == '\r') piece[--length] = 0;
    target.Line(line, piece);
    ++line;
    if (line > linesPerPage) {
      line = 1;
      if (!target.EndPage()) return false;
    }
  }
  return true;
}

namespace {

class DeviceTarget : public PrintTarget {
 public:
  DeviceTarget(PrintDevice& device, int lineHeight) : device_(device), lineHeight_(lineHeight) {}
  void Line(int lineNumber, const char* text) override {
    device_.TextLine(lineNumber * lineHeight_, text);
  }
  // PrintReportLines goes on writing after a full page, so the next one must be open at once;
  // PrintReport ends the last.
  bool EndPage() override { return device_.EndPage() && device_.StartPage(); }

 private:
  PrintDevice& device_;
  int lineHeight_;
};

}  // namespace

bool PrintReport(ByteSource& file, const char* title, PrintDevice& device) {
  char name[33] = {};
  if (title) std::strncpy(name, title, 32);
  if (!device.StartDocument(name)) return false;
  int lineHeight = device.LineHeight();
  bool ok = lineHeight > 0;
  if (ok) {
    int perPage = LinesPerPage(device.PageHeight(), lineHeight);
    device.Status(" Printing report...");
    DeviceTarget target(device, lineHeight);
    ok = device.StartPage() && PrintReportLines(file, perPage, target) && device.EndPage() &&
         device.EndDocument();
  }
  // The chain above stops at its first failure, a refused EndDocument included.
  if (!ok) device.AbortDocument();
  return ok;
}

}  // namespace velcore
