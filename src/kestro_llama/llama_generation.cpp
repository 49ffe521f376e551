// LlamaModelState::generate: prompt evaluation behind the cached prefix, then sampling until the
// model ends its turn, the limit or the window is reached, or the caller cancels.
#include <chrono>
#include <memory>
#include <utility>

#include "kestro_llama/llama_model_state.h"
#include "kestro_llama/utf8_stream_decoder.h"

namespace kestrova::llama {
namespace {

using Clock = std::chrono::steady_clock;

int64_t millisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The deleter carries the free function taken from the bound library, so the sampler chain is
// released on each way out of generate, including a throw from decode.
struct SamplerFree {
    decltype(&::llama_sampler_free) free;
    void operator()(llama_sampler* sampler) const { free(sampler); }
};

}  // namespace

DoneReply LlamaModelState::generate(const GenerateRequest& request,
                                    const std::function<void(std::string)>& onPiece) {
    if (context_ == nullptr) {
        throw LlamaStateError("No model is loaded.");
    }
    const std::vector<llama_token> prompt = tokenize(request.prompt);
    const int k = static_cast<int>(caches_.size());
    const int s = request.sequence;
    if (s < 0 || s >= k) {
        throw LlamaStateError("Sequence " + std::to_string(s) +
                              " is out of range; the context holds " + std::to_string(k) + ".");
    }
    const int n = static_cast<int>(prompt.size());
    if (n == 0) {
        throw LlamaStateError("The prompt was empty.");
    }
    // A prompt that fills the window is refused too, since no place would be left for a reply.
    // With a window of 4096, a prompt of 4095 tokens passes and leaves room for one generated
    // token.
    if (n >= window_) {
        throw LlamaStateError("The prompt is " + std::to_string(n) + " tokens; the window holds " +
                              std::to_string(window_) + ".");
    }

    // The machine's load may have risen since the load: threads that spin at every step on an
    // oversubscribed machine cost more than they give.
    if (request.threads > 0 && request.threads != threads_ && api_->setThreads != nullptr) {
        api_->setThreads(context_, request.threads, request.threads);
        threads_ = request.threads;
    }

    DoneReply done;
    done.promptTokens = n;
    // At most n - 1 tokens are reused, so unless cancelled the loop below decodes at least once
    // and leaves logits for the first sample.
    done.reusedTokens = reusePrefix(prompt, s);

    std::unique_ptr<llama_sampler, SamplerFree> chain(
        api_->samplerChainInit(api_->samplerChainDefaultParams()), SamplerFree{api_->samplerFree});
    // The samplers run in the order they are added: three filters narrow the candidates,
    // temperature reshapes what remains, and the seeded draw must come last because it picks the
    // token. The chain owns them, so freeing it frees them all.
    api_->samplerChainAdd(chain.get(), api_->samplerInitTopK(request.topK));
    api_->samplerChainAdd(chain.get(), api_->samplerInitTopP(static_cast<float>(request.topP), 1));
    api_->samplerChainAdd(chain.get(), api_->samplerInitMinP(static_cast<float>(request.minP), 1));
    api_->samplerChainAdd(chain.get(),
                          api_->samplerInitTemp(static_cast<float>(request.temperature)));
    api_->samplerChainAdd(chain.get(), api_->samplerInitDist(request.seed));

    char piece[256];
    Utf8StreamDecoder decoder;
    std::string text;
    const auto& cache = caches_[static_cast<size_t>(s)];

    const auto readStart = Clock::now();
    // With 100 tokens reused, 1200 in the prompt and a batch of 512, this decodes 512, 512 and 76
    // tokens. A cancel is noticed between batches, and the batches already decoded stay cached for
    // a later prompt.
    for (int e = done.reusedTokens; e < n; e += batchSize_) {
        if (cancelled()) {
            done.stop = "cancelled";
            break;
        }
        decode(prompt.data() + e, std::min(batchSize_, n - e), s);
    }
    done.readMs = millisecondsSince(readStart);

    const auto generateStart = Clock::now();
    // A cancel during the prompt has already set the stop reason, so this loop is then skipped.
    // The limits are tested before sampling, so a maxTokens of 0 ends with "length" and no text.
    while (done.stop.empty()) {
        if (cancelled()) {
            done.stop = "cancelled";
        } else if (done.generatedTokens >= request.maxTokens) {
            done.stop = "length";
        } else if (static_cast<int>(cache.size()) >= window_) {
            done.stop = "context";
        } else {
            llama_token token = api_->samplerSample(chain.get(), context_, -1);
            if (api_->vocabIsEog(vocab_, token)) {
                done.stop = "eog";  // neither shown nor evaluated
                break;
            }
            const int32_t length = api_->tokenToPiece(vocab_, token, piece, sizeof piece, 0, true);
            // A token can end in the middle of a UTF-8 character; text then stays empty and
            // nothing is sent until later tokens complete it.
            decoder.feed(std::string_view(piece, length > 0 ? static_cast<size_t>(length) : 0),
                         text);
            if (!text.empty()) {
                onPiece(std::exchange(text, {}));
            }
            // Evaluating the token yields the logits for the next sample and adds it to the cache,
            // whose size the window check above reads.
            decode(&token, 1, s);
            ++done.generatedTokens;
        }
    }
    done.generateMs = millisecondsSince(generateStart);
    return done;
}

}  // namespace kestrova::llama
