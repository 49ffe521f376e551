/*
 * Builds a tiny model whose replies are known in advance, runs engines on it and lets tests inject
 * faults into the library's calls. The model is a lookup table in the shape of a llama network, so
 * the last token alone decides the next one. Two runtimes live as long as the process: one on the
 * real functions, and one on a copy of them in which decode and two cache functions go through
 * hooks. The hooks share one FaultHooks object, which tests set and read. Asking for the faulty
 * runtime resets that object, so it has to come before setting a fault.
 */
#include "kestro_llama/llama_test_support.h"

#include <chrono>
#include <thread>

#include "core/async/stream_iterator.h"
#include "gguf_gen/gguf_writer.h"

namespace kestrova::testing {

llama::LlamaRuntime& bundleRuntime() {
    // Built at the first call and then shared, so the backends are loaded once for all tests in
    // the process.
    static llama::LlamaRuntime runtime(kBundleLib);
    return runtime;
}

int tinyToken(const std::string& piece) {
    // The same size as the model's vocabulary in writeChainModel, so an index found here is a
    // token id there.
    const auto vocabulary = gguf::tinyVocabulary(768);
    for (size_t i = 0; i < vocabulary.size(); ++i) {
        if (vocabulary[i] == piece) {
            return static_cast<int>(i);
        }
    }
    // Marks the test as failed but does not stop it; the 0 is merely a valid id to go on with.
    ADD_FAILURE() << "no token " << piece;
    return 0;
}

void writeChainModel(const std::filesystem::path& path,
                     const std::vector<std::pair<std::string, std::string>>& transitions) {
    // Attention and feed-forward weights are zero, so the last hidden state is the embedding of
    // the last token: a one-hot "state". The output head maps each state to its next token.
    constexpr uint64_t kEmbd = 64;
    constexpr uint64_t kVocab = 768;
    constexpr uint64_t kFf = 128;
    // 64 dimensions over 4 heads make 16 per head, and the 2 key/value heads need 2 * 16 = 32.
    // These sizes must agree with the metadata below.
    constexpr uint64_t kKv = 32;  // 2 key/value heads of 16
    std::map<int, uint64_t> stateOf;
    std::vector<int> nextOf = {tinyToken("\xE2\x96\x81the")};  // state 0: any other token
    for (const auto& [from, to] : transitions) {
        // The size before the push is the new state's number: the first transition gets 1, as 0 is
        // the fallback. Each state takes one embedding dimension, so there is room for 63
        // transitions.
        stateOf[tinyToken(from)] = nextOf.size();
        nextOf.push_back(tinyToken(to));
    }
    std::vector<float> embeddings(kEmbd * kVocab, 0.0f);
    for (uint64_t t = 0; t < kVocab; ++t) {
        const auto found = stateOf.find(static_cast<int>(t));
        // Row t is the embedding of token t, with a single 1 in the column of its state.
        embeddings[t * kEmbd + (found == stateOf.end() ? 0 : found->second)] = 1.0f;
    }
    std::vector<float> head(kEmbd * kVocab, 0.0f);
    for (uint64_t state = 0; state < nextOf.size(); ++state) {
        // Row by token, column by state. If state 1 leads to "sat", the row of "sat" gets a 1 in
        // column 1. Normalising a one-hot vector of 64 scales its 1 to about 8, so "sat" scores
        // about 8 and the other tokens 0. Several states may lead to the same token, as each has
        // its own column.
        head[static_cast<uint64_t>(nextOf[state]) * kEmbd + state] = 1.0f;
    }

    // The tiny model's metadata and vocabulary with our own tensors.
    gguf::GgufWriter chain;
    chain.addString("general.architecture", "llama");
    chain.addString("general.name", "kestrova-chain");
    chain.addUInt32("general.file_type", 0);
    chain.addUInt32("llama.vocab_size", kVocab);
    chain.addUInt32("llama.context_length", 256);
    chain.addUInt32("llama.embedding_length", kEmbd);
    chain.addUInt32("llama.block_count", 1);
    chain.addUInt32("llama.feed_forward_length", kFf);
    chain.addUInt32("llama.attention.head_count", 4);
    chain.addUInt32("llama.attention.head_count_kv", 2);
    chain.addUInt32("llama.rope.dimension_count", 16);
    chain.addFloat32("llama.rope.freq_base", 10000.0f);
    chain.addFloat32("llama.attention.layer_norm_rms_epsilon", 1e-5f);
    const auto tokens = gguf::tinyVocabulary(kVocab);
    std::vector<float> scores(kVocab, 0.0f);
    // Token types as llama.cpp numbers them: 1 normal, 2 unknown, 3 control, 6 byte. Ids 3 to 258
    // are the 256 byte tokens, which the tokenizer needs for text no other token covers.
    std::vector<int32_t> types(kVocab, 1);
    types[0] = 2;
    types[1] = types[2] = 3;
    for (size_t i = 3; i < 259; ++i) {
        types[i] = 6;
    }
    for (size_t i = 259; i < kVocab; ++i) {
        // The tokenizer merges the pair with the highest score first, so falling scores (0 for id
        // 259, -1 for 260) give earlier entries precedence.
        scores[i] = -static_cast<float>(i - 259);
    }
    chain.addString("tokenizer.ggml.model", "llama");
    chain.addStringArray("tokenizer.ggml.tokens", tokens);
    chain.addFloat32Array("tokenizer.ggml.scores", scores);
    chain.addInt32Array("tokenizer.ggml.token_type", types);
    chain.addUInt32("tokenizer.ggml.unknown_token_id", 0);
    chain.addUInt32("tokenizer.ggml.bos_token_id", 1);
    chain.addUInt32("tokenizer.ggml.eos_token_id", 2);
    chain.addBool("tokenizer.ggml.add_bos_token", true);
    chain.addBool("tokenizer.ggml.add_eos_token", false);

    auto zeros = [](uint64_t n) { return std::vector<float>(n, 0.0f); };
    auto ones = [](uint64_t n) { return std::vector<float>(n, 1.0f); };
    // Dimensions are given with the fastest-running one first, so {kEmbd, kVocab} matches the t *
    // kEmbd indexing above.
    chain.addTensorF32("token_embd.weight", {kEmbd, kVocab}, embeddings);
    // The norm weights are ones, not zeros: they multiply the state, and zeros would wipe it out.
    chain.addTensorF32("blk.0.attn_norm.weight", {kEmbd}, ones(kEmbd));
    chain.addTensorF32("blk.0.attn_q.weight", {kEmbd, kEmbd}, zeros(kEmbd * kEmbd));
    chain.addTensorF32("blk.0.attn_k.weight", {kEmbd, kKv}, zeros(kEmbd * kKv));
    chain.addTensorF32("blk.0.attn_v.weight", {kEmbd, kKv}, zeros(kEmbd * kKv));
    chain.addTensorF32("blk.0.attn_output.weight", {kEmbd, kEmbd}, zeros(kEmbd * kEmbd));
    chain.addTensorF32("blk.0.ffn_norm.weight", {kEmbd}, ones(kEmbd));
    chain.addTensorF32("blk.0.ffn_gate.weight", {kEmbd, kFf}, zeros(kEmbd * kFf));
    chain.addTensorF32("blk.0.ffn_down.weight", {kFf, kEmbd}, zeros(kFf * kEmbd));
    chain.addTensorF32("blk.0.ffn_up.weight", {kEmbd, kFf}, zeros(kEmbd * kFf));
    chain.addTensorF32("output_norm.weight", {kEmbd}, ones(kEmbd));
    chain.addTensorF32("output.weight", {kEmbd, kVocab}, head);
    chain.write(path);
}

namespace {

// Gathers a whole stream into one value. An exception ends up as text in error, beside whatever
// pieces came before it, and done then stays empty, so tests can check failures without catching
// anything.
Task<Collected> collectTask(Stream<llama::LlamaEvent> stream) {
    Collected out;
    auto it = stream.iterator();
    try {
        while (co_await it.moveNext()) {
            const llama::LlamaEvent& event = it.current();
            if (const auto* piece = std::get_if<llama::LlamaTextEvent>(&event)) {
                out.text += piece->text;
                out.pieces.push_back(piece->text);
            } else {
                out.done = std::get<llama::LlamaDoneEvent>(event);
            }
        }
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    co_return out;
}

// The real functions the hooks hand on to.
std::shared_ptr<const llama::LlamaApi> gReal;

int32_t hookedDecode(llama_context* context, llama_batch batch) {
    FaultHooks& hooks = faultHooks();
    // Sleeps before anything else, so refused decodes are slowed as well.
    if (const int delay = hooks.decodeDelayMs.load(); delay > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    }
    if (hooks.fullDecodes.load() > 0) {
        --hooks.fullDecodes;
        // llama_decode returns 1 when it finds no room in the KV cache. The real function is not
        // called, so the cache stays as it was.
        return 1;
    }
    return gReal->decode(context, batch);
}

bool hookedSeqRm(llama_memory_t memory, llama_seq_id seq, llama_pos p0, llama_pos p1) {
    // Two negative positions mean the whole sequence. Cutting back a tail is passed on without
    // being recorded, so the list shows just sequences that were emptied.
    if (p0 < 0 && p1 < 0) {
        faultHooks().removed.push_back(seq);
    }
    return gReal->memorySeqRm(memory, seq, p0, p1);
}

void hookedSeqCp(llama_memory_t memory, llama_seq_id from, llama_seq_id to, llama_pos p0,
                 llama_pos p1) {
    faultHooks().copies.emplace_back(from, to);
    gReal->memorySeqCp(memory, from, to, p0, p1);
}

}  // namespace

Collected collect(Stream<llama::LlamaEvent> stream) {
    // Drives the event loop until the stream has ended, so the caller gets a finished result.
    return runUntilComplete(collectTask(std::move(stream)));
}

Task<std::shared_ptr<llama::LlamaEngine>> startEngine(llama::LlamaRuntime* runtime) {
    return llama::LlamaEngine::start(*runtime);
}

FaultHooks& faultHooks() {
    static FaultHooks hooks;
    return hooks;
}

namespace {

std::shared_ptr<const llama::LlamaApi> hookedApi() {
    // Set before the hooks can run, as they pass their calls on through it.
    gReal = bundleRuntime().api();
    EXPECT_NE(gReal, nullptr) << bundleRuntime().unavailableReason();
    runUntilComplete(bundleRuntime().ensureBackends());
    // A copy, so the bundle runtime's own table stays without hooks.
    auto api = std::make_shared<llama::LlamaApi>(*gReal);
    api->decode = hookedDecode;
    api->memorySeqRm = hookedSeqRm;
    api->memorySeqCp = hookedSeqCp;
    api->backendLoadAllFromPath = [](const char*) {};  // the bundle runtime loaded them
    return api;
}

}  // namespace

llama::LlamaRuntime& faultyRuntime() {
    // Built on the first call only, while the resets below run on every call. Faults and records
    // left by an earlier test are gone when the next one asks for this runtime.
    static llama::LlamaRuntime runtime(kBundleLib, hookedApi());
    FaultHooks& hooks = faultHooks();
    hooks.fullDecodes = 0;
    hooks.decodeDelayMs = 0;
    hooks.removed.clear();
    hooks.copies.clear();
    return runtime;
}

}  // namespace kestrova::testing
