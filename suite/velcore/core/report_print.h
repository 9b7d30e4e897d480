// The page layout of a printed report: the text file is read as text, in
// pieces of at most 255 characters, one piece per printed line; the top line
// of every page stays empty.
#pragma once

#include <cstddef>
#include <cstdint>

#include "byte_source.h"

namespace velcore {

// Reads a text file the way the C library's text mode does (CR LF becomes
// LF, Ctrl+Z ends the file) in pieces like fgets with a 256-byte buffer.
class TextPieceReader {
 public:
  explicit TextPieceReader(ByteSource& file) : file_(file) {}
  // The next piece (at most 255 characters, up to and with a line feed);
  // false at the end of the file.
  bool Next(char* out, size_t size = 256);

 private:
  int Get();  // next byte as text mode gives it, or -1 at the end
  int RawGet();
  ByteSource& file_;
  uint64_t offset_ = 0;
  uint8_t buffer_[4096];
  size_t have_ = 0, at_ = 0;
  bool ended_ = false;
};

// Where the printed lines go.
class PrintTarget {
 public:
  virtual ~PrintTarget() = default;
  // Line lineNumber (1 = the second line from the top) of the current page.
  virtual void Line(int lineNumber, const char* text) = 0;
  // Ends the current page; false when the device refused.
  virtual bool EndPage() = 0;
};

// The printable lines of a page from the device's height in pixels and the
// line height: the last line is kept free. 0 when the line height is not
// positive (nothing can be placed).
int LinesPerPage(int pageHeight, int lineHeight);

// Prints every piece of the file onto target, ending a page whenever its
// lines are used up. The last page is left open for the caller to end.
// Returns false when a page end failed (printing stopped there).
bool PrintReportLines(ByteSource& file, int linesPerPage, PrintTarget& target);

// A printer as the report needs it.
class PrintDevice {
 public:
  virtual ~PrintDevice() = default;
  virtual bool StartDocument(const char* title) = 0;
  virtual bool StartPage() = 0;
  virtual void TextLine(int y, const char* text) = 0;
  virtual bool EndPage() = 0;
  virtual bool EndDocument() = 0;
  virtual void AbortDocument() = 0;
  virtual int LineHeight() = 0;  // the font's height + external leading
  virtual int PageHeight() = 0;  // printable height in pixels
  virtual void Status(const char* text) = 0;
};

// Prints the report file as one document named by title (at most 32
// characters are used): line n of a page at y = n x line height. Returns
// true when the document was ended; on any failed step the document is
// aborted and the result is false.
bool PrintReport(ByteSource& file, const char* title, PrintDevice& device);

}  // namespace velcore
