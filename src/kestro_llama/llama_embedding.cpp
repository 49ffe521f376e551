// Pooled embeddings: each text is one sequence; as many texts as the batch and the sequence
// limit allow go through one decode, then the cache is emptied for the next group.
#include <cmath>

#include "kestro_llama/llama_model_state.h"

namespace kestrova::llama {
namespace {

// Scales the vector in place to length 1, so a dot product of two results is their cosine: (3, 4)
// becomes (0.6, 0.8). An all-zero vector stays as it is, which avoids dividing by zero.
void normalise(std::vector<float>& v) {
    double sum = 0.0;
    for (const float x : v) {
        sum += static_cast<double>(x) * x;
    }
    if (sum > 0.0) {
        const auto scale = static_cast<float>(1.0 / std::sqrt(sum));
        for (float& x : v) {
            x *= scale;
        }
    }
}

}  // namespace

EmbedReply LlamaModelState::embed(const EmbedRequest& request) {
    if (context_ == nullptr || !embeddings_) {
        throw LlamaStateError("No embedding model is loaded.");
    }
    EmbedReply reply;
    // Sized once, up front: outputs keeps pointers to these elements, and growing the vector later
    // would leave them dangling. An empty text keeps an empty vector at its own index.
    reply.vectors.resize(request.tokens.size());
    std::vector<const std::vector<int32_t>*> group;
    std::vector<std::vector<float>*> outputs;
    int groupTokens = 0;
    for (size_t i = 0; i < request.tokens.size(); ++i) {
        const auto& tokens = request.tokens[i];
        if (tokens.empty()) {
            continue;  // nothing to pool: no vector
        }
        const int n = static_cast<int>(tokens.size());
        // A text is never split. Checking it alone first means that emptying the group below is
        // sure to make room for it.
        if (n > batchSize_) {
            throw LlamaStateError("A text of " + std::to_string(n) +
                                  " tokens does not fit the embedding batch of " +
                                  std::to_string(batchSize_) + ".");
        }
        // With a batch of 512 and texts of 300, 200 and 100 tokens, the first two (500) are
        // decoded together and the third starts a new group.
        if (groupTokens + n > batchSize_ || static_cast<int>(group.size()) >= sequenceLimit_) {
            embedPacked(group, outputs);
            group.clear();
            outputs.clear();
            groupTokens = 0;
        }
        group.push_back(&tokens);
        outputs.push_back(&reply.vectors[i]);
        groupTokens += n;
    }
    if (!group.empty()) {
        embedPacked(group, outputs);
    }
    return reply;
}

void LlamaModelState::embedPacked(const std::vector<const std::vector<int32_t>*>& texts,
                                  std::vector<std::vector<float>*>& out) {
    llama_batch& batch = *batch_;
    batch.n_tokens = 0;
    for (size_t s = 0; s < texts.size(); ++s) {
        const auto& tokens = *texts[s];
        for (size_t p = 0; p < tokens.size(); ++p) {
            const int at = batch.n_tokens++;
            batch.token[at] = tokens[p];
            // Positions restart at 0 for each text and its index in the group is its sequence id,
            // which keeps the texts apart within one batch.
            batch.pos[at] = static_cast<llama_pos>(p);
            batch.n_seq_id[at] = 1;
            batch.seq_id[at][0] = static_cast<llama_seq_id>(s);
            batch.logits[at] = 1;
        }
    }
    llama_memory_t memory = api_->getMemory(context_);
    // Sequence ids start at 0 again in every group, so entries left from the last one would mix
    // with the new texts. Models without a cache have no memory to clear.
    if (memory != nullptr) {
        api_->memoryClear(memory, true);
    }
    const int r = api_->decode(context_, batch);
    if (r != 0) {
        throw LlamaStateError("llama_decode failed (" + std::to_string(r) + ")");
    }
    for (size_t s = 0; s < texts.size(); ++s) {
        const float* pooled = api_->getEmbeddingsSeq(context_, static_cast<llama_seq_id>(s));
        if (pooled == nullptr) {
            throw LlamaStateError("llama.cpp gave no pooled vector.");
        }
        // The pooled values lie in the context's own buffer and the next decode may overwrite
        // them, so they are copied out now.
        out[s]->assign(pooled, pooled + embeddingLength_);
        normalise(*out[s]);
    }
}

}  // namespace kestrova::llama
