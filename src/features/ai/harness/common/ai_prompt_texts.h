// The fixed blocks of the assistant's system instructions, kept in one place. Each block is
// its lines joined by single line breaks.
#pragma once

#include <string>

namespace kestrova::ai::AiPromptTexts {

const std::string& opening();
const std::string& toolsStandard();
const std::string& memoryStandard();
const std::string& messageBoundaries();
const std::string& scope();
const std::string& usingToolsStandard();
const std::string& toolsFull();
const std::string& memoryFull();
const std::string& usingToolsFull();
const std::string& noToolsCompact();
const std::string& generalQuestion();
const std::string& noteDataRules();
const std::string& skillsIntro();

}  // namespace kestrova::ai::AiPromptTexts
