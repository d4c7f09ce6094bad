/* The translated RNNoise's traps (an access out of its memory, an unreachable instruction) end
   in the host's handler, which aborts (and so leaves a crash report). */
#ifdef __cplusplus
extern "C"
#endif
    void
    qorvel_rnnoise_trap(int code);
