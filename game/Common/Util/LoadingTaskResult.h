#pragma once
// The answer of JsonFileUtil::LoadJsonFileAsync: whether the file was read, and the record.

namespace XQ {

template <class T>
struct LoadingTaskResult {
    bool Succeeded = false;
    T Data{};
};

}  // namespace XQ
