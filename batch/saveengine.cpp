#include "batch/saveengine.h"

TSaveEngine* TSaveEngine::GetSave() { return TSingletonHolder<TSaveEngine>::Get(); }
void TSaveEngine::FreeSave() { TSingletonHolder<TSaveEngine>::Free(); }
TSaveEngine::TSaveEngine() { RaiseCantCreateClass("TSaveEngine"); }
TSaveEngine::TSaveEngine(TSingletonHolder<TSaveEngine>::TTag) {}
TSaveEngine::~TSaveEngine() = default;
