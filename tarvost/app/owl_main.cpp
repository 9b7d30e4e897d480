// tarvost's entry. The application object is large (its tables run to
// megabytes), so it lives on the heap for the whole run rather than on
// this frame.
#include <memory>

#include "kesdrun_app.h"

int OwlMain(int, char*[]) {
  try {
    auto app = std::make_unique<kesdrunApp>();
    return app->Run();
  } catch (const xmsg& e) {
    ::MessageBoxExA(nullptr, e.why().c_str(), "Exception", MB_OK, 0);
    return -1;
  }
}
