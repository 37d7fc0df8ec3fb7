// LocalWalker: the registered walking character of this process.
#include "replication/LocalWalker.h"

namespace boleia {

LocalWalker& LocalWalker::Current() {
    static LocalWalker walker;
    return walker;
}

}  // namespace boleia
