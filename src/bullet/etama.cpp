/*
 * Makes shared pattern records and lengthens their step lists; a copy owns its own list, so
 * growing it leaves the source's steps alone.
 */
#include "bullet/etama.h"

#include "core/debugalloc.h"

bool EtamaArgInf::Grow(int count) {
    if (count > kMaxSteps) return false;
    if (count > Count()) transforms.resize(static_cast<size_t>(count));
    return true;
}

std::shared_ptr<EtamaArgInf> EtamaArgInf::Create() {
    return DebugAllocator<EtamaArgInf>::MakeShared("etama:57 EtamaArgInf");
}

std::shared_ptr<EtamaArgInf> EtamaArgInf::Copy(const EtamaArgInf& from) {
    std::shared_ptr<EtamaArgInf> copy = Create();
    if (copy != nullptr) *copy = from;
    return copy;
}
